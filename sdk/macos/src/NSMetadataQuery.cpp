// Metadata queries for application bundles over the desktop entries and a
// walk of the standard install folders (LinuxApplications.h), done a batch
// at a time by a timer on the run loop of the thread that starts the query.
#include "Foundation/NSMetadata.h"

#include "sdk/macos/src/LinuxApplications.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

// Gathers application bundles in small steps so that the run loop stays responsive. startQuery
// sets up the walk and a repeating timer; each tick reaches RunStep, which first seeds the folder
// queue and on later ticks works through it, adding bundles to the results. Progress and the end
// are told by notifications, whose observers run inside the step and may call stopQuery, which
// frees the walk. A finished query still counts as started until stopQuery is called.
const char* const NSMetadataQueryDidStartGatheringNotification = "NSMetadataQueryDidStartGatheringNotification";
const char* const NSMetadataQueryGatheringProgressNotification = "NSMetadataQueryGatheringProgressNotification";
const char* const NSMetadataQueryDidFinishGatheringNotification = "NSMetadataQueryDidFinishGatheringNotification";
const char* const NSMetadataQueryDidUpdateNotification = "NSMetadataQueryDidUpdateNotification";
const char* const kMDItemPath = "kMDItemPath";

namespace {

// Compared as exact text; the predicate is not parsed, so even different spacing is refused.
constexpr const char* kApplicationBundlePredicate = "kMDItemContentTypeTree = 'com.apple.application-bundle'";
constexpr int kEntriesPerBatch = 256;
// Number of queries now gathering, changed in SetGathering alone. It is a plain int with no lock.
int gGatheringQueries = 0;

bool SkippedFolderName(const std::string& parent, const char* name)
{
    if (std::strcmp(name, ".Trash") == 0 || std::strcmp(name, ".Trashes") == 0 || std::strncmp(name, ".Trash-", 7) == 0)
        return true;
    // A plain "Trash" is skipped only under a parent ending in "/.local/share" (12 characters); a
    // folder of that name elsewhere is walked.
    if (std::strcmp(name, "Trash") == 0 && parent.size() >= 12 && parent.compare(parent.size() - 12, 12, "/.local/share") == 0)
        return true;
    return parent == "/" && (std::strcmp(name, "proc") == 0 || std::strcmp(name, "sys") == 0 || std::strcmp(name, "dev") == 0);
}

} // namespace

std::string NSMetadataItem::valueForAttribute(const std::string& attribute) const
{
    return attribute == kMDItemPath ? path_ : std::string();
}

// Progress of one gathering, kept between timer ticks. Folders are taken from the front and added
// at the back, so the walk goes level by level, and `visited` identifies a folder by device and
// inode rather than by its path.
struct NSMetadataQuery::Walk {
    std::string scope;
    dev_t device = 0;
    bool entriesRead = false;
    std::deque<std::pair<std::string, int>> folders; // folder, depth
    std::set<std::pair<dev_t, ino_t>> visited;
};

NSMetadataQuery::NSMetadataQuery() = default;

NSMetadataQuery::~NSMetadataQuery() { stopQuery(); }

bool NSMetadataQuery::startQuery()
{
    if (started_)
        return false;
    if (predicate_ != kApplicationBundlePredicate) {
        std::fprintf(stderr, "metadata query: the predicate \"%s\" is not answered\n", predicate_.c_str());
        return false;
    }
    // Old results are dropped here and not in stopQuery, so they stay readable after a stop.
    results_.clear();
    known_.clear();
    walk_ = std::make_unique<Walk>();
    // Only the first scope is used.
    walk_->scope = scopes_.empty() ? std::string() : scopes_.front();
    struct stat st {};
    if (walk_->scope.empty() || walk_->scope[0] != '/' || stat(walk_->scope.c_str(), &st) != 0)
        walk_->scope.clear(); // a scope that is no folder here finds nothing
    else
        walk_->device = st.st_dev;
    started_ = true;
    SetGathering(true);
    // A fire date of 0 lies in the past, so the timer is due at once and then every millisecond.
    // It carries a bare pointer to this query, which is why the destructor goes through stopQuery.
    timer_ = CFRunLoopTimerCreate(nullptr, 0, 0.001, 0, 0, &NSMetadataQuery::Step, this);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer_, kCFRunLoopDefaultMode);
    Post(NSMetadataQueryDidStartGatheringNotification);
    return true;
}

// Can be called repeatedly and before any start: each part is undone only if it is there.
void NSMetadataQuery::stopQuery()
{
    if (timer_) {
        CFRunLoopTimerDispose(timer_);
        timer_ = nullptr;
    }
    walk_.reset();
    started_ = false;
    SetGathering(false);
}

int NSMetadataQuery::gatheringCount() { return gGatheringQueries; }

void NSMetadataQuery::SetGathering(bool gathering)
{
    // Only a change of state moves the count, so stopping a query that has already finished does
    // not subtract twice.
    if (gathering != gathering_)
        gGatheringQueries += gathering ? 1 : -1;
    gathering_ = gathering;
}

void NSMetadataQuery::Step(CFRunLoopTimerRef, void* info) { static_cast<NSMetadataQuery*>(info)->RunStep(); }

void NSMetadataQuery::Post(const char* name) { NSNotificationCenter::defaultCenter().postNotification({name, this}); }

void NSMetadataQuery::Add(const std::string& bundlePath)
{
    // A bundle found both through a desktop entry and in the walk is listed once, at its first
    // place.
    if (known_.insert(bundlePath).second)
        results_.emplace_back(bundlePath);
}

void NSMetadataQuery::RunStep()
{
    // While disabled, ticks pass without work and the walk keeps its position for later.
    if (!walk_ || disabled_ > 0)
        return;
    Walk& walk = *walk_;
    // The resolved path must lie inside the scope, while the device is that of the path itself, as
    // lstat does not follow a final link.
    const auto onScope = [&walk](const std::string& path) {
        struct stat st {};
        return !walk.scope.empty() && MacStandIn::PathIsInside(NSPath::stringByResolvingSymlinksInPath(path), walk.scope) &&
               lstat(path.c_str(), &st) == 0 && st.st_dev == walk.device;
    };
    const size_t before = results_.size();
    if (!walk.entriesRead) {
        walk.entriesRead = true;
        std::vector<std::string> roots;
        if (!walk.scope.empty()) {
            for (const MacStandIn::DesktopEntryApp& app : MacStandIn::ReadDesktopEntries()) {
                if (!app.bundlePath.empty() && onScope(app.bundlePath))
                    Add(app.bundlePath);
                // These folders are added even if the app's own bundle is out of scope; each is
                // checked in the loop below.
                roots.insert(roots.end(), app.named.begin(), app.named.end());
            }
            const std::vector<std::string> standard = MacStandIn::ApplicationSearchFolders();
            roots.insert(roots.begin(), standard.begin(), standard.end());
        }
        for (const std::string& root : roots) {
            struct stat st {};
            if (lstat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && onScope(root))
                walk.folders.emplace_back(root, 0);
        }
        Post(NSMetadataQueryGatheringProgressNotification);
        // An observer of the notification may have freed the walk, so `walk` must not be used
        // after it. The folders wait for the next tick.
        return;
    }
    int budget = kEntriesPerBatch;
    // The budget is checked between folders, not within one: a first folder with 1000 entries is
    // read whole, leaves 256 - 1000 = -744 and ends the batch.
    while (budget > 0 && !walk.folders.empty()) {
        // A copy, since pop_front destroys the queued pair.
        const auto [folder, depth] = walk.folders.front();
        walk.folders.pop_front();
        struct stat self {};
        // Roots may lie inside one another, so a folder can be queued twice; the second time is
        // skipped here.
        if (lstat(folder.c_str(), &self) != 0 || !walk.visited.insert({self.st_dev, self.st_ino}).second)
            continue;
        DIR* listing = opendir(folder.c_str());
        if (!listing)
            continue; // unreadable
        while (dirent* entry = readdir(listing)) {
            --budget;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 || SkippedFolderName(folder, entry->d_name))
                continue;
            const std::string path = folder == "/" ? "/" + std::string(entry->d_name) : folder + "/" + entry->d_name;
            struct stat st {};
            // Links are not folders to lstat and are passed over, as are mount points of other
            // file systems.
            if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != walk.device)
                continue;
            // A bundle is recorded and not entered. The depth limit applies to queueing only: with
            // a limit of 3, folders at depths 0 to 2 are read, and bundles directly inside a depth
            // 2 folder are still found.
            if (MacStandIn::IsBundleFolder(path))
                Add(path);
            else if (depth + 1 < MacStandIn::kApplicationWalkDepth)
                walk.folders.emplace_back(path, depth + 1);
        }
        closedir(listing);
    }
    if (results_.size() != before)
        Post(NSMetadataQueryGatheringProgressNotification);
    if (walk_ && walk_->folders.empty()) { // an observer may have stopped the query
        SetGathering(false);
        if (timer_) {
            // The timer only stops firing here; stopQuery disposes of it. Both this and the count
            // are settled before the final notification, so its observers see a query that is no
            // longer gathering.
            CFRunLoopTimerInvalidate(timer_);
        }
        Post(NSMetadataQueryDidFinishGatheringNotification);
    }
}
