// Runs seekpane-host as a patch script would, with the tree's HOME and XDG
// folders, its install folders for the walk and a scripted session, and
// gives its exit status and output.
#pragma once

#include "installer/tests/SeekpaneTree.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace SeekpaneTest {

struct HostRun {
    int status = -1;
    std::string out, err;
};

inline HostRun RunHost(const Tree& tree, const std::vector<std::string>& arguments, const std::string& script,
                       const std::vector<std::string>& environment = {})
{
    const std::string scriptFile = tree.temp.Write("host/session.txt", script);
    // The given settings come first: the first of a name is the one a program sees.
    std::vector<std::string> env = environment;
    env.push_back("QEL_DIALOG_SCRIPT=" + scriptFile);
    env.push_back("QEL_APPLICATION_FOLDERS=" + tree.path("opt") + ":" + tree.path("Applications"));
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {SEEKPANE_HOST};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string outFile = tree.path("host/out.txt"), errFile = tree.path("host/err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    HostRun run;
    pid_t child = 0;
    if (posix_spawn(&child, SEEKPANE_HOST, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = tree.temp.Read("host/out.txt");
    run.err = tree.temp.Read("host/err.txt");
    return run;
}

// Two copies of the game for the page: Alpha (in Applications) and Beta (in opt).
inline std::string TwoCopiesPackage(const Tree& tree)
{
    tree.Copy("opt/Tessary", "Beta.app");
    tree.Copy("Applications", "Alpha.app");
    return tree.Package(SettingsPlist({{"TessaryLocateBundleIdentifier", Str(kGameId)},
                                       {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("staging/Game.app"))},
                                       {"TessaryLocateTargetGameFolderSymlink", Str(tree.path("target/Game Folder"))}}));
}

} // namespace SeekpaneTest
