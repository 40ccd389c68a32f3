// The nib description the dialog tests share: "Dialog" (a check box, a
// pop-up, a button that opens a sheet, Cancel and OK), the sheet "Sheet"
// and "Broken", a window with a control that has no frame; and the bundle
// that holds it.
#pragma once

#include "sdk/macos/tests/TempFolder.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

namespace MacStandInTest {

// Each Frame is x, y, width and height within the window's Size: OK at 200, 160, 80, 24 ends at
// 280, 184 inside 300 by 200. Commands are four characters long, so "ok  " needs its two trailing
// spaces. The sheet's Done button sends the same command as the dialog's OK, so the command alone
// does not tell which window it came from. Cancel, OK and Done carry no ID, unlike the other
// controls of those two windows. The text starts right after the opening parenthesis, so no blank
// line precedes the plist tag.
inline const char* const kTestNib = R"(<plist><dict>
  <key>Dialog</key><dict>
    <key>Title</key><string>A dialog</string>
    <key>Size</key><array><integer>300</integer><integer>200</integer></array>
    <key>Controls</key><array>
      <dict><key>Kind</key><string>check</string><key>ID</key><string>TEST:1</string><key>Title</key><string>Remember</string>
            <key>Frame</key><array><integer>20</integer><integer>20</integer><integer>200</integer><integer>20</integer></array></dict>
      <dict><key>Kind</key><string>popup</string><key>ID</key><string>TEST:2</string><key>Command</key><string>Pick</string>
            <key>Items</key><array><string>Small</string><string>Large</string></array>
            <key>Frame</key><array><integer>20</integer><integer>50</integer><integer>200</integer><integer>20</integer></array></dict>
      <dict><key>Kind</key><string>button</string><key>ID</key><string>TEST:3</string><key>Title</key><string>Sheet…</string>
            <key>Command</key><string>Shee</string>
            <key>Frame</key><array><integer>20</integer><integer>80</integer><integer>100</integer><integer>24</integer></array></dict>
      <dict><key>Kind</key><string>button</string><key>Title</key><string>Cancel</string><key>Command</key><string>not!</string>
            <key>Cancel</key><true/>
            <key>Frame</key><array><integer>100</integer><integer>160</integer><integer>80</integer><integer>24</integer></array></dict>
      <dict><key>Kind</key><string>button</string><key>Title</key><string>OK</string><key>Command</key><string>ok  </string>
            <key>Default</key><true/>
            <key>Frame</key><array><integer>200</integer><integer>160</integer><integer>80</integer><integer>24</integer></array></dict>
    </array>
  </dict>
  <key>Sheet</key><dict>
    <key>Sheet</key><true/>
    <key>Size</key><array><integer>200</integer><integer>100</integer></array>
    <key>Controls</key><array>
      <dict><key>Kind</key><string>radiogroup</string><key>ID</key><string>TEST:9</string>
            <key>Items</key><array><string>One</string><string>Two</string></array>
            <key>Frame</key><array><integer>10</integer><integer>10</integer><integer>100</integer><integer>40</integer></array></dict>
      <dict><key>Kind</key><string>button</string><key>Title</key><string>Done</string><key>Command</key><string>ok  </string>
            <key>Default</key><true/>
            <key>Frame</key><array><integer>110</integer><integer>70</integer><integer>80</integer><integer>24</integer></array></dict>
    </array>
  </dict>
  <key>Broken</key><dict>
    <key>Size</key><array><integer>200</integer><integer>100</integer></array>
    <key>Controls</key><array><dict><key>Kind</key><string>button</string><key>Title</key><string>No frame</string></dict></array>
  </dict>
</dict></plist>)";

// Lays out Test.app with the nib "Test" in the folder; the caller releases it.
inline CFBundleRef CreateTestBundle(const TempFolder& folder)
{
    // Write creates the missing parent folders, so the Contents and Resources levels need no step
    // of their own. The files live only as long as the TempFolder, which must therefore outlast
    // any use of the bundle that reads from disk.
    folder.Write("Test.app/Contents/Info.plist", "<plist><dict><key>CFBundleName</key><string>T</string></dict></plist>");
    folder.Write("Test.app/Contents/Resources/Test.nib", kTestNib);
    const std::string path = folder.path + "/Test.app";
    // The path goes in as bytes with an explicit length, not as a terminated string. The final
    // true marks it as a directory, which a bundle is.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    // The URL came from a Create call and is owned here; the bundle keeps what it needs of it. The
    // bundle's own reference passes to the caller, and a null from CFBundleCreate is handed back
    // as it is.
    CFRelease(url);
    return bundle;
}

} // namespace MacStandInTest
