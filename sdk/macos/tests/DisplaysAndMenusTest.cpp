/*
 * Exercises Carbon, Core Foundation, Core Graphics and IOKit calls the way an application would
 * make them, and compares what comes back with fixed values. Text returned as a CFString is turned
 * into UTF-8 before it is compared, and alerts are judged by what they print to standard error.
 * Display mode, display capture and the registry answers are shared by the whole process, so a
 * test that changes one of them puts it back before it ends. Objects from Create or Copy calls are
 * released by the test, while those from Get calls are only borrowed.
 */
#include "Carbon/Dialogs.h"
#include "Carbon/Menus.h"
#include "Carbon/Nibs.h"
#include "Carbon/WindowGroups.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFStringFormat.h"
#include "CoreGraphics/CGDirectDisplay.h"
#include "CoreGraphics/CGWindowLevel.h"
#include "IOKit/IOKitLib.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/SystemAnswers.h"
#include "sdk/macos/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

SInt32 NumberIn(CFDictionaryRef mode, CFStringRef key)
{
    // The number is borrowed from the mode dictionary, so nothing is released here. The type
    // constant has to match the 32-bit variable that receives the value.
    SInt32 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(mode, key)), kCFNumberSInt32Type, &value);
    return value;
}

// Packs its arguments into a va_list, because the formatting call takes one in place of variable
// arguments. The created string belongs to this helper, which copies it out as UTF-8 before
// releasing it.
std::string Formatted(CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CFStringRef text = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments);
    va_end(arguments);
    const std::string out = MacStandIn::UTF8Of(text);
    CFRelease(text);
    return out;
}

} // namespace

TEST(StringFormat, ConvertsPrintfSpecifiersAndObjects)
{
    EXPECT_EQ(Formatted(CFSTR("%d x %d %@"), 1280, 800, CFSTR("(Stretched)")), "1280 x 800 (Stretched)");
    // The divisor is a double, so 3932160 / 65536.0 gives 60.0 and matches what %g reads. %g drops
    // trailing zeros, which leaves "60" and not "60.000000".
    EXPECT_EQ(Formatted(CFSTR("%g Hz"), 3932160 / 65536.0), "60 Hz");
    // %s takes a plain C string where %@ takes a Core Foundation object, and %% yields one percent
    // sign without using up an argument.
    EXPECT_EQ(Formatted(CFSTR("needs %s, %.1f MB, 100%%"), "10.3.9", 1.0), "needs 10.3.9, 1.0 MB, 100%");
    EXPECT_EQ(Formatted(CFSTR("%ld-%u-%x"), 5L, 7u, 255u), "5-7-ff");
    // An unknown specifier is copied through as it stands. No argument is passed for it, so the
    // formatter must not try to fetch one.
    EXPECT_EQ(Formatted(CFSTR("unknown %y stays")), "unknown %y stays");
}

TEST(Displays, VirtualDisplayOffersThirtyTwoBitModesAndSwitchesBetweenThem)
{
    const CGDirectDisplayID main = CGMainDisplayID();
    CGDirectDisplayID list[8];
    CGDisplayCount count = 0;
    // The first argument is the capacity of the list, and count receives how many entries were
    // filled. The main display has to come first among them.
    ASSERT_EQ(CGGetActiveDisplayList(8, list, &count), kCGErrorSuccess);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(list[0], main);
    EXPECT_NE(CGDisplayIDToOpenGLDisplayMask(main), 0u);

    CFArrayRef modes = CGDisplayAvailableModes(main);
    ASSERT_GT(CFArrayGetCount(modes), 0);
    boolean_t exact = false;
    // Asks for 32 bits per pixel at 1024 by 768. The flag reports whether a mode matched the
    // request, since a mode can also come back when none did.
    CFDictionaryRef mode = CGDisplayBestModeForParameters(main, 32, 1024, 768, &exact);
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(exact);
    EXPECT_EQ(NumberIn(mode, kCGDisplayWidth), 1024);
    // The current mode is noted before the switch so that it can be set again below. Otherwise
    // later tests would find the display at 1024 by 768.
    CFDictionaryRef before = CGDisplayCurrentMode(main);
    ASSERT_EQ(CGDisplaySwitchToMode(main, mode), kCGErrorSuccess);
    EXPECT_EQ(CGDisplayPixelsWide(main), 1024u);
    // A null mode is refused with an error. The return to the earlier mode follows this check, so
    // it also ends the switch made above.
    EXPECT_EQ(CGDisplaySwitchToMode(main, nullptr), kCGErrorIllegalArgument);
    CGDisplaySwitchToMode(main, before);

    // No exact size: the closest larger one.
    mode = CGDisplayBestModeForParameters(main, 32, 1000, 700, &exact);
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(exact);
    EXPECT_EQ(NumberIn(mode, kCGDisplayWidth), 1024);

    EXPECT_FALSE(CGDisplayIsCaptured(main));
    // Capture covers all displays at once and lasts until the matching release, so the state is
    // checked before, during and after the pair.
    CGCaptureAllDisplays();
    EXPECT_TRUE(CGDisplayIsCaptured(main));
    CGReleaseAllDisplays();
    EXPECT_FALSE(CGDisplayIsCaptured(main));
}

TEST(IORegistry, DisplayCardAndProcessorClockFollowTheAnswers)
{
    // The answers are global and an earlier test may have changed them, so this test resets them
    // at its start as well as at its end.
    MacStandIn::ResetAnswers();
    io_service_t display = CGDisplayIOServicePort(CGMainDisplayID());
    ASSERT_NE(display, IO_OBJECT_NULL);
    io_registry_entry_t card = IO_OBJECT_NULL;
    // The graphics card is found by going up from the display: it is the display's parent in the
    // service plane.
    ASSERT_EQ(IORegistryEntryGetParentEntry(display, kIOServicePlane, &card), KERN_SUCCESS);
    EXPECT_TRUE(IOObjectConformsTo(card, "IOPCIDevice"));
    CFTypeRef vendor = IORegistryEntryCreateCFProperty(card, CFSTR("vendor-id"), nullptr, 0);
    ASSERT_NE(vendor, nullptr);
    // The property is raw data, not a number, so it is looked at byte by byte. It came from a
    // Create call and is released right after.
    EXPECT_EQ(CFDataGetBytePtr(static_cast<CFDataRef>(vendor))[0], 0xF4);
    CFRelease(vendor);

    io_iterator_t cpus = IO_OBJECT_NULL;
    // The matching dictionary is handed over to this call, which uses up its reference, so the
    // test does not release it.
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceNameMatching("cpus"), &cpus), KERN_SUCCESS);
    io_object_t node = IOIteratorNext(cpus);
    ASSERT_NE(node, IO_OBJECT_NULL);
    io_registry_entry_t cpu = IO_OBJECT_NULL;
    // The clock frequency is a property of the processor, which is a child of the "cpus" node in
    // the device tree plane, so one step down is needed before reading it.
    ASSERT_EQ(IORegistryEntryGetChildEntry(node, kIODeviceTreePlane, &cpu), KERN_SUCCESS);
    CFTypeRef clock = IORegistryEntryCreateCFProperty(cpu, CFSTR("clock-frequency"), nullptr, 0);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(clock)), 4);
    CFRelease(clock);
    // One node carries the name, so the iterator must be exhausted after the first step.
    EXPECT_EQ(IOIteratorNext(cpus), IO_OBJECT_NULL);
    IOObjectRelease(cpus);

    // The answer changes while the display handle from above is still in use. Looking up the
    // parent again must follow the new answer, so the card is not fixed when the handle is made.
    MacStandIn::Answers().gpuKnown = false;
    // Clearing the old handle keeps the check below honest: if the lookup stores nothing, the
    // earlier PCI card is not tested a second time.
    card = IO_OBJECT_NULL;
    IORegistryEntryGetParentEntry(display, kIOServicePlane, &card);
    EXPECT_FALSE(IOObjectConformsTo(card, "IOPCIDevice"));
    MacStandIn::ResetAnswers();
}

TEST(Menus, MenuBarComesFromTheBundlesNibDescription)
{
    MacStandInTest::TempFolder folder;
    folder.Write("Test.app/Contents/Info.plist", "<plist><dict><key>CFBundleName</key><string>T</string></dict></plist>");
    // The nib is a property list here. The entities in the first title decode to "About
    // <<<kGameName>>>", and the four letters under Command become the code by which the item is
    // found later.
    folder.Write("Test.app/Contents/Resources/English.lproj/Main.nib", R"(<plist><dict>
      <key>MenuBar</key><dict><key>Items</key><array>
        <dict><key>Title</key><string>App</string><key>Items</key><array>
          <dict><key>Title</key><string>About &lt;&lt;&lt;kGameName&gt;&gt;&gt;</string><key>Command</key><string>abou</string></dict>
          <dict><key>Title</key><string>Quit</string><key>Command</key><string>quit</string></dict>
        </array></dict>
      </array></dict>
    </dict></plist>)");
    const std::string path = folder.path + "/Test.app";
    // The length is counted in bytes, and the last argument marks the path as a folder, which is
    // what a bundle is.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);

    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, CFSTR("Main"), &nib), noErr);
    // The unknown name is tried first, which shows that a failed lookup leaves the nib usable for
    // the real menu bar.
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("NoSuchMenu")), kIBCarbonRuntimeCantFindObject);
    ASSERT_EQ(SetMenuBarFromNib(nib, CFSTR("MenuBar")), noErr);
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("Preferences"), &window), kIBCarbonRuntimeCantFindObject);

    MenuRef menu = nullptr;
    MenuItemIndex index = 0;
    // A null menu means the search starts at the menu bar, and 1 asks for the first match. Item
    // indexes count from 1, so "About", the first item under "App", gives 1.
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'abou', 1, &menu, &index), noErr);
    EXPECT_EQ(index, 1);
    CFStringRef text = nullptr;
    ASSERT_EQ(SetMenuItemTextWithCFString(menu, index, CFSTR("About Game")), noErr);
    ASSERT_EQ(CopyMenuItemTextAsCFString(menu, index, &text), noErr);
    EXPECT_EQ(MacStandIn::UTF8Of(text), "About Game");
    CFRelease(text);
    DisableMenuCommand(nullptr, 'quit');
    EXPECT_FALSE(IsMenuCommandEnabled(nullptr, 'quit'));
    EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 'none', 1, &menu, &index), menuItemNotFoundErr);

    DisposeNibReference(nib);
    CFRelease(bundle);
    EXPECT_EQ(CreateNibReferenceWithCFBundle(nullptr, CFSTR("Main"), &nib), kIBCarbonRuntimeCantFindNibFile);
}

TEST(StandardAlerts, WithoutADisplayTheTextGoesToStandardErrorAndTheDefaultAnswers)
{
    AlertStdCFStringAlertParamRec param;
    // Fills the whole record with defaults, so it has to run before single fields are changed.
    ASSERT_EQ(GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionTwo), noErr);
    param.defaultText = CFSTR("Quit");
    param.cancelText = kAlertDefaultCancelText;
    param.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertStopAlert, CFSTR("Title here"), CFSTR("Text here"), &param, &alert), noErr);
    // The alert prints while it runs, so the capture must begin before the run and be collected
    // after it.
    testing::internal::CaptureStderr();
    DialogItemIndex hit = 0;
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    const std::string printed = testing::internal::GetCapturedStderr();
    // The default button answers although a cancel button was set up too. The last printed line
    // shows that button's text, here "Quit".
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    EXPECT_EQ(printed, "alert (stop): Title here\n  Text here\n  -> Quit\n");
}

// A group keeps its level and its windows: an alert's window put in a group
// at the shielding level shows over the captured display, one below it or
// out of every group does not.
TEST(StandardAlerts, AnAlertInAGroupAtTheShieldingLevelShowsOverTheCapturedDisplay)
{
    WindowGroupRef shield = nullptr, low = nullptr;
    ASSERT_EQ(CreateWindowGroup(0, &shield), noErr);
    ASSERT_EQ(CreateWindowGroup(0, &low), noErr);
    ASSERT_EQ(SetWindowGroupLevel(shield, CGShieldingWindowLevel()), noErr);
    // One below the shielding level is the nearest value that must not count as over the captured
    // display, so this pins the limit itself.
    ASSERT_EQ(SetWindowGroupLevel(low, CGShieldingWindowLevel() - 1), noErr);
    SInt32 level = 0;
    ASSERT_EQ(GetWindowGroupLevel(low, &level), noErr);
    EXPECT_EQ(level, CGShieldingWindowLevel() - 1);
    EXPECT_EQ(GetWindowGroupLevel(nullptr, &level), paramErr);

    const struct {
        WindowGroupRef group;
        const char* printedType;
    } cases[] = {{shield, "caution, over the captured display"}, {low, "caution"}, {nullptr, "caution"}};
    for (const auto& c : cases) {
        DialogRef alert = nullptr;
        ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, CFSTR("Title"), nullptr, nullptr, &alert), noErr);
        WindowRef window = GetDialogWindow(alert);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowGroup(window, c.group), noErr);
        EXPECT_EQ(GetWindowGroup(window), c.group);
        testing::internal::CaptureStderr();
        DialogItemIndex hit = 0;
        ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
        // The alert has neither message nor parameters, so the line for the message is left out
        // and the button carries its standard text. The shield case prints "alert (caution, over
        // the captured display): Title" and then "  -> OK".
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("alert (") + c.printedType + "): Title\n  -> OK\n");
    }

    // A released group lets go of its windows; a disposed alert leaves its group.
    DialogRef first = nullptr, second = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertNoteAlert, CFSTR("First"), nullptr, nullptr, &first), noErr);
    ASSERT_EQ(CreateStandardAlert(kAlertNoteAlert, CFSTR("Second"), nullptr, nullptr, &second), noErr);
    ASSERT_NE(GetDialogWindow(first), GetDialogWindow(second));
    SetWindowGroup(GetDialogWindow(first), low);
    SetWindowGroup(GetDialogWindow(second), shield);
    // The group is released while a window is still in it. That window must then report no group,
    // and the one in the other group must stay where it is.
    EXPECT_EQ(ReleaseWindowGroup(low), noErr);
    EXPECT_EQ(GetWindowGroup(GetDialogWindow(first)), nullptr);
    EXPECT_EQ(GetWindowGroup(GetDialogWindow(second)), shield);
    // Running the alerts also disposes of them. Their output is captured only to keep it out of
    // the test log, and the second group is released once its window is gone.
    testing::internal::CaptureStderr();
    RunStandardAlert(first, nullptr, nullptr);
    RunStandardAlert(second, nullptr, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReleaseWindowGroup(shield), noErr);
}
