// The test program's own bundle and folders: a bundle laid out from the
// program's bundle description (app/bundle) in a temporary folder, made the
// main bundle (QO_MAIN_BUNDLE), with the user's folders there too
// (QEL_FOLDER_ROOT). Made before any test runs.
#pragma once

#include <string>

namespace ShellTest {

const std::string& Root();       // the temporary folder
const std::string& BundlePath(); // <root>/TestGame.app
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text); // makes the folders
// Lays out a copy of the program's bundle at <folder>/<name>.app with the
// executable as Contents/MacOS/<name>; returns the bundle path.
std::string LayOutBundle(const std::string& folder, const std::string& name, const std::string& executable);
void ForgetPreferences(); // as a new process would find them: read again from the file

} // namespace ShellTest
