// What the tests behind a real Apache share: running a program to its end,
// one HTTP exchange with the server on the loopback interface, and waiting
// for a condition. The servers themselves are configured by each test.
#pragma once

#include <string>
#include <unistd.h>
#include <vector>

// True when the tests run in CI (CI=true), where a test that cannot set up
// its server fails instead of being skipped.
bool in_ci();

// Runs a program to its end; its exit status, or -1.
int run(const std::vector<std::string> &args);

// One HTTP exchange with the server on port 80 of the loopback address.
class Request {
public:
  // From the loopback address, or from source (an IPv4 address) when given.
  Request(int family, const std::string &path, const char *source = nullptr);
  ~Request();
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;
  bool sent() const { return sock >= 0; }

  // The status code of the answer (0 when there is none) and its body;
  // head is set to the answer's header lines.
  int answer(std::string &body);
  int answer() {
    std::string body;
    return answer(body);
  }
  std::string head;

private:
  int sock = -1;
};

// Waits, within a bound that only a broken server reaches (10 s), until
// pred holds.
template <class Pred> bool eventually(Pred pred, int tries = 200) {
  for (int i = 0; i < tries; ++i) {
    if (pred())
      return true;
    usleep(50000);
  }
  return pred();
}
