// Runs an outside program (a Python check, a reference decoder) from a test with its arguments
// handed over as they are, with no shell between: a path passes whatever it holds (spaces,
// quotes, letters of any script), wherever the checkout lies.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace runprogram {

// Where the program's standard error goes.
enum class Errors { Merged, Discarded, Kept };

// Runs argv[0] (looked up on PATH when it holds no slash) with the other elements as its
// arguments. When `output` is given it receives the program's standard output (with its
// standard error when Merged), else the output goes where the test's does. Returns the exit
// code, 128 + the signal that ended the program, or -1 when it could not be started.
inline int run(const std::vector<std::string>& argv, std::string* output = nullptr,
               Errors errors = Errors::Merged) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        if (errors == Errors::Merged)
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    if (errors == Errors::Discarded)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeFds[1]);
        output->clear();
        if (started == 0) {
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
                if (got > 0) {
                    output->append(buffer, size_t(got));
                } else if (got == 0 || errno != EINTR) {
                    break;
                }
            }
        }
        ::close(pipeFds[0]);
    }
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// `words` split at blanks, then `more`: a program's options written as one line (they hold no
// paths), followed by its arguments as they are.
inline std::vector<std::string> command(const std::string& words,
                                        const std::vector<std::string>& more = {}) {
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string word; in >> word;)
        out.push_back(word);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// `text` as one word of a shell script, whatever it holds: in single quotes, each single quote
// of its own closed, escaped and opened again. For the stand-in scripts tests write.
inline std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

// The Python the suite's checks run: SUITE_PYTHON when set, else /usr/bin/python3.
inline std::string python() {
    const char* python = std::getenv("SUITE_PYTHON");
    return python != nullptr && *python != '\0' ? python : "/usr/bin/python3";
}

}  // namespace runprogram
