#pragma once

// Runs a terminal tool as a child process for the tests that misuse it: its standard output
// and error come back on pipes, and a FIFO given as its --trace file lets a test stop the tool
// at a chosen exchange (a tool whose trace is not read blocks on its next trace line). Every
// wait is on the pipes (poll) or the process (waitpid); the only limit is a generous guard
// against a tool that hangs, which then fails the test. A started tool is running (or could
// not be run) by the time the constructor returns.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/json_check.h"

namespace cli_test {

// A tool that hangs fails its test after this long instead of hanging the suite.
constexpr int kHangGuardMs = 120'000;

class CliProcess {
 public:
  // Starts `argv` (argv[0] the program). `stdout_file`: a file to redirect standard output to
  // instead of a pipe (for /dev/full); `trace_fifo`: a FIFO the tool will open as its trace.
  explicit CliProcess(const std::vector<std::string>& argv, const std::string& stdout_file = "",
                      const std::string& trace_fifo = "") {
    for (const std::string& arg : argv) command_line_ += arg + " ";
    json_on_stdout_ = stdout_file.empty() && HasJsonOption(argv);
    if (!trace_fifo.empty()) {
      ::mkfifo(trace_fifo.c_str(), 0600);
      // Open before the tool does, without blocking, so that its open never waits on us.
      trace_fd_ = ::open(trace_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // Closes when the child runs the tool (close-on-exec); carries errno when it cannot.
    int exec_pipe[2] = {-1, -1};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
        ::pipe2(exec_pipe, O_CLOEXEC) != 0)
      return;
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (stdout_file.empty()) {
        ::dup2(out_pipe[1], STDOUT_FILENO);
      } else {
        const int fd = ::open(stdout_file.c_str(), O_WRONLY);
        ::dup2(fd, STDOUT_FILENO);
      }
      ::dup2(err_pipe[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
      ::execv(args[0], args.data());
      const int exec_error = errno;
      [[maybe_unused]] const ssize_t told = ::write(exec_pipe[1], &exec_error, sizeof exec_error);
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(exec_pipe[1]);
    // Until it runs the tool, the child holds a copy of every descriptor of this process,
    // among them any device lock or library lock that a window's device thread holds right
    // now: a lock the thread gives back stays taken until that copy goes, and the window's next
    // request finds its own library busy. Once the tool runs, the copies are gone. (A child
    // that could not run the tool ends with status 127, which Finish reports.)
    if (pid_ > 0) {
      int exec_error = 0;
      while (::read(exec_pipe[0], &exec_error, sizeof exec_error) < 0 && errno == EINTR) {
      }
    }
    ::close(exec_pipe[0]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
  }
  ~CliProcess() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {out_fd_, err_fd_, trace_fd_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) { ::kill(pid_, signal); }

  // Reads the trace until `count` lines have started with `marker`, then stops reading it (the
  // tool soon blocks on its trace). When the count-th line has started, the exchanges of the
  // lines before it have ended. False when the trace ended first or the guard ran out.
  bool ReadTraceUntil(const std::string& marker, int count = 1) {
    trace_marker_ = marker;
    trace_seen_ = 0;
    partial_counted_ = false;
    trace_paused_ = false;
    const bool found = Pump([&] { return CountTraceLines() >= count; });
    trace_paused_ = true;
    return found;
  }
  // Reads standard error until it holds `text`; false when it ended first.
  bool WaitForError(const std::string& text) {
    return Pump([&] { return err.find(text) != std::string::npos; });
  }
  // Reads everything to the end (the trace too) and waits for the process. Returns the raw
  // wait status. A --json run's document must agree with how the run ended (checked here, for
  // every run of the tools that the tests make).
  int Finish() {
    trace_paused_ = false;
    Pump([] { return false; });
    int status = -1;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    finished_ = true;
    if (json_on_stdout_ && pid_ > 0) {
      const int ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      EXPECT_EQ(DocumentDisagreement(out, ended), "") << command_line_ << "\n" << out;
    }
    return status;
  }
  // The exit status, or -1 when it ended by a signal.
  static int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

  std::string out;
  std::string err;

 private:
  // Reads whatever is ready until `done` holds or every stream has ended. False on the guard.
  template <typename Done>
  bool Pump(Done done) {
    if (done()) return true;
    for (;;) {
      std::vector<pollfd> fds;
      for (int fd : {out_fd_, err_fd_}) {
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
      }
      if (trace_fd_ >= 0 && !trace_paused_) fds.push_back({trace_fd_, POLLIN, 0});
      if (fds.empty()) return done();
      if (::poll(fds.data(), fds.size(), kHangGuardMs) <= 0) return false;
      for (const pollfd& p : fds) {
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(p.fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
          Close(p.fd);
          continue;
        }
        if (p.fd == out_fd_) out.append(chunk, static_cast<size_t>(n));
        if (p.fd == err_fd_) err.append(chunk, static_cast<size_t>(n));
        if (p.fd == trace_fd_) trace_tail_.append(chunk, static_cast<size_t>(n));
        if (done()) return true;
      }
    }
  }
  // Counts the trace lines that start with the marker, keeping only the unfinished last line.
  int CountTraceLines() {
    size_t start = 0;
    for (size_t end; (end = trace_tail_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!partial_counted_ && trace_tail_.compare(start, trace_marker_.size(), trace_marker_) == 0)
        ++trace_seen_;
      partial_counted_ = false;
    }
    trace_tail_.erase(0, start);
    if (!partial_counted_ && trace_tail_.size() >= trace_marker_.size() &&
        trace_tail_.compare(0, trace_marker_.size(), trace_marker_) == 0) {
      ++trace_seen_;
      partial_counted_ = true;
    }
    return trace_seen_;
  }
  void Close(int fd) {
    ::close(fd);
    if (fd == out_fd_) out_fd_ = -1;
    if (fd == err_fd_) err_fd_ = -1;
    if (fd == trace_fd_) trace_fd_ = -1;
  }

  // Whether `argv` may ask for JSON ("--json" as the value of an option gives no document,
  // which the check passes over).
  static bool HasJsonOption(const std::vector<std::string>& argv) {
    for (size_t i = 1; i < argv.size(); ++i) {
      if (argv[i] == "--json") return true;
    }
    return false;
  }

  std::string command_line_;
  bool json_on_stdout_ = false;
  pid_t pid_ = -1;
  bool finished_ = false;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int trace_fd_ = -1;
  bool trace_paused_ = true;
  std::string trace_tail_;
  std::string trace_marker_;
  int trace_seen_ = 0;
  bool partial_counted_ = false;  // the unfinished last line was counted already
};

// A pipe whose reading end is closed, as after `tool | head -c1` once head has ended: every
// write to it fails. Its writing end is given to a child as the file `Path()` names.
class ClosedPipe {
 public:
  ClosedPipe() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    ::close(ends[0]);
    write_end_ = ends[1];
  }
  ~ClosedPipe() {
    if (write_end_ >= 0) ::close(write_end_);
  }
  ClosedPipe(const ClosedPipe&) = delete;
  ClosedPipe& operator=(const ClosedPipe&) = delete;

  // Opened by the child before it runs the tool, while it still holds the inherited end.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(write_end_); }

 private:
  int write_end_ = -1;
};

// Runs `argv` to the end; the raw wait status goes to `raw_status` when given.
struct Finished {
  int status = -1;  // exit status, -1 after a signal
  int raw = -1;
  std::string out;
  std::string err;
};
inline Finished RunToEnd(const std::vector<std::string>& argv,
                         const std::string& stdout_file = "") {
  CliProcess process(argv, stdout_file);
  Finished result;
  result.raw = process.Finish();
  result.status = CliProcess::ExitStatus(result.raw);
  result.out = process.out;
  result.err = process.err;
  return result;
}

}  // namespace cli_test
