// webspawn's browser mode end to end (see browser_site.h): a real Apache
// with the shipped configuration snippet, the real websockify bridge and
// Xvnc, and Debian's chromium as the visitor. The viewer must show in the page's canvas and take
// the visitor's mouse and keys; only a live session's token gets a page in; a closed page ends its
// session after the grace period; the limits count sessions.
#include "apache_server.h"
#include "browser.h"
#include "browser_site.h"
#include "launch.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace {

class BrowserSession : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string missing = missing_browser_facility();
    if (!missing.empty()) {
      if (in_ci())
        FAIL() << "cannot run the browser tests: " << missing;
      GTEST_SKIP() << "SKIPPED LOUDLY: cannot run the browser tests: " << missing;
    }
    // A grace period short enough for a closed page's session to end
    // within the test, and long enough for the page to come on a busy
    // machine: the X server counts it from its own start.
    const std::string why = site.start(VIEWER_PATH, WEB_CONF, limits + "grace=8\n");
    if (!why.empty() && in_ci())
      FAIL() << "cannot set up the site: " << why;
    if (!why.empty())
      GTEST_SKIP() << "SKIPPED LOUDLY: cannot set up the site: " << why;
    browser = site.browser.get();
  }

  void TearDown() override {
    if (HasFailure() || getenv("KEEP_APACHE_LOG") != nullptr)
      std::cerr << site.logs();
    site.stop();
  }

  const std::string limits = "max_viewers=3\nmax_per_address=2\n";
  const std::string page_url = "http://127.0.0.1/cgi-bin/webspawn?browser+quorel+-geometry+800x600";
  BrowserSite site;
  Chromium *browser = nullptr;
};

TEST_F(BrowserSession, ShowsTheViewerInThePageAndTakesTheVisitorsClicksAndKeys) {
  const std::string tab = browser->open_tab(page_url);
  ASSERT_FALSE(tab.empty());
  const bool shown = site.shows_viewer(tab, 800, 600);
  if (const char *shot = getenv("BROWSER_SCREENSHOT"))
    browser->screenshot(tab, shot);
  ASSERT_TRUE(shown) << "page state " << site.state_of(tab) << ", display "
                     << site.display_size(tab) << ", drawing area " << site.pixel(tab, 437, 329);
  EXPECT_EQ(browser->evaluate(tab, "document.contentType + '; ' + document.characterSet"),
            "text/html; UTF-8");

  // A click in the drawing area adds a site there.
  const int x = 300, y = 250;
  ASSERT_EQ(site.marked(tab, x - 5, y - 5, 11, 11), 0);
  site.click_display(tab, x, y);
  EXPECT_TRUE(eventually([&] { return site.marked(tab, x - 5, y - 5, 11, 11) > 0; }))
      << "no site drawn where the page was clicked";

  // Right moves the sweep line to the site: a line down the drawing area
  // through the site's column.
  const int column_before = site.marked(tab, x, 60, 1, 400);
  browser->press(tab, "ArrowRight", 39);
  EXPECT_TRUE(eventually([&] { return site.marked(tab, x, 60, 1, 400) > column_before + 300; }))
      << "the sweep line did not move to the site: " << site.marked(tab, x, 60, 1, 400)
      << " marked pixels in its column";
  if (const char *shot = getenv("BROWSER_SCREENSHOT"))
    browser->screenshot(tab, shot);
}

TEST_F(BrowserSession, OnlyALiveSessionsTokenGetsInAndAClosedPageEndsItsSession) {
  const std::string tab = browser->open_tab(page_url);
  ASSERT_FALSE(tab.empty());
  ASSERT_TRUE(site.shows_viewer(tab, 800, 600)) << "page state " << site.state_of(tab);
  const std::string token = browser->evaluate(
      tab, "document.querySelector('script[type=module]').textContent.match(/token=(\\w+)/)[1]");
  ASSERT_EQ(token.size(), 2 * TOKEN_BYTES) << token;
  ASSERT_EQ(named(processes_with(site.marker), "Xvnc").size(), 1u);

  // The same page with another token: the bridge lets it nowhere.
  std::string wrong = token;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  write_file(site.dir + "/htdocs/wrong.html", browser_page(BROWSER_PAGE_TEMPLATE, wrong, "quorel"));
  const std::string intruder = browser->open_tab("http://127.0.0.1/wrong.html");
  EXPECT_TRUE(eventually([&] { return site.state_of(intruder) == "refused"; }))
      << "page with a wrong token: " << site.state_of(intruder);
  EXPECT_EQ(site.state_of(tab), "connected");

  // Closing the page leaves the session without a client; after the grace
  // period it ends, and all of it goes.
  browser->close_tab(tab);
  EXPECT_TRUE(eventually(
      [&] {
        const std::vector<pid_t> left = processes_with(site.marker);
        return named(left, "Xvnc").empty() && named(left, "quorel").empty() &&
               site.session_files().empty();
      },
      400))
      << "left: " << site.session_files();

  // The old page, opened again, finds its session gone.
  write_file(site.dir + "/htdocs/stale.html", browser_page(BROWSER_PAGE_TEMPLATE, token, "quorel"));
  const std::string stale = browser->open_tab("http://127.0.0.1/stale.html");
  EXPECT_TRUE(eventually([&] { return site.state_of(stale) == "refused"; }))
      << "page with a stale token: " << site.state_of(stale);
}

// Requests sent at once from one address; the answers' status codes, sorted.
std::vector<int> flood(int family, const std::string &path, int count,
                       std::vector<std::string> *bodies = nullptr) {
  std::vector<std::unique_ptr<Request>> requests;
  for (int i = 0; i < count; ++i)
    requests.push_back(std::make_unique<Request>(family, path));
  std::vector<int> statuses;
  for (auto &request : requests) {
    std::string body;
    statuses.push_back(request->sent() ? request->answer(body) : 0);
    if (bodies != nullptr && statuses.back() == 200)
      bodies->push_back(request->head + "\r\n\r\n" + body);
  }
  std::sort(statuses.begin(), statuses.end());
  return statuses;
}

TEST_F(BrowserSession, TheLimitsCountSessionsAndRefuseTheOneBeyondThem) {
  site.set_settings(limits + "grace=120\n"); // no session ends on its own within the test
  const std::string path = "/cgi-bin/webspawn?browser+quorel";
  std::vector<std::string> pages;
  EXPECT_EQ(flood(AF_INET, path, 3, &pages), (std::vector<int>{200, 200, 503}));
  for (const std::string &page : pages) {
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("token="), std::string::npos);
  }
  EXPECT_EQ(flood(AF_INET6, path, 2), (std::vector<int>{200, 503}));
  EXPECT_EQ(named(processes_with(site.marker), "Xvnc").size(), 3u);

  Request beyond(AF_INET6, path);
  std::string body;
  EXPECT_EQ(beyond.answer(body), 503);
  EXPECT_EQ(body, "3 programs are running, as many as this server allows; try again later\n");
  EXPECT_EQ(named(processes_with(site.marker), "Xvnc").size(), 3u);
  EXPECT_EQ(named(processes_with(site.marker), "quorel").size(), 3u);
}

} // namespace
