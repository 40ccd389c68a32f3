// Metadata queries over the applications a Linux desktop knows: its XDG
// desktop entries and a walk of the standard install folders (see
// sdk/macos/src/LinuxApplications.h). Results arrive in batches on the
// current thread's run loop, with the gathering notifications below.
#pragma once

#include "Foundation/Foundation.h"

#include <CoreFoundation/CFRunLoop.h>

#include <set>
#include <string>
#include <vector>

extern const char* const NSMetadataQueryDidStartGatheringNotification;
extern const char* const NSMetadataQueryGatheringProgressNotification;
extern const char* const NSMetadataQueryDidFinishGatheringNotification;
extern const char* const NSMetadataQueryDidUpdateNotification;
extern const char* const kMDItemPath;

class NSMetadataItem {
public:
    explicit NSMetadataItem(std::string path) : path_(std::move(path)) {}
    std::string valueForAttribute(const std::string& attribute) const; // kMDItemPath; "" for others
private:
    std::string path_;
};

class NSMetadataQuery {
public:
    NSMetadataQuery();
    ~NSMetadataQuery();
    NSMetadataQuery(const NSMetadataQuery&) = delete;
    NSMetadataQuery& operator=(const NSMetadataQuery&) = delete;

    // The only predicate answered: "kMDItemContentTypeTree = 'com.apple.application-bundle'".
    void setPredicate(const std::string& predicate) { predicate_ = predicate; }
    void setSearchScopes(const std::vector<std::string>& scopes) { scopes_ = scopes; }
    bool startQuery();  // false while one runs or for an unknown predicate
    void stopQuery();   // no more batches or notifications
    bool isStarted() const { return started_; }
    bool isGathering() const { return gathering_; }
    bool isStopped() const { return !started_; }
    void disableUpdates() { ++disabled_; }
    void enableUpdates() { if (disabled_ > 0) --disabled_; }

    size_t resultCount() const { return results_.size(); }
    // Queries of the process still gathering (a scripted installer session
    // waits for them before its next step).
    static int gatheringCount();
    const NSMetadataItem& resultAtIndex(size_t index) const { return results_[index]; }

private:
    struct Walk;
    static void Step(CFRunLoopTimerRef timer, void* info);
    void RunStep();
    void Post(const char* name);
    void Add(const std::string& bundlePath);
    void SetGathering(bool gathering);

    std::string predicate_;
    std::vector<std::string> scopes_;
    std::vector<NSMetadataItem> results_;
    std::set<std::string> known_;
    bool started_ = false, gathering_ = false;
    int disabled_ = 0;
    CFRunLoopTimerRef timer_ = nullptr;
    std::unique_ptr<Walk> walk_;
};
