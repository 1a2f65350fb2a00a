// Test support: a fixture with a private X server (and, when asked, a window manager), an Xlib
// connection to it and the host started on the driver page.
#pragma once

#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace host::testing {

class DrivenDesktopTest : public ::testing::Test {
protected:
    // Starts the desktop with `manager`, connects to it and starts the driver page. Returns false when the
    // test was skipped (no desktop can be had here) or has already failed; SetUp then returns at once.
    bool startDesktop(WindowManager manager) {
        std::string why;
        m_desktop = PrivateDesktop::start(manager, why);
        if (!m_desktop) {
            // The macro returns from the function it stands in, which must return void.
            [&why] { HOST_NEEDED_BUT_MISSING(why); }();
            return false;
        }
        m_display = XDisplay::open();
        if (!m_display) {
            ADD_FAILURE() << "no connection to the private X server";
            return false;
        }
        m_page = PageDriver::start();
        if (!m_page) {
            ADD_FAILURE() << "the driver page never became ready";
            return false;
        }
        return true;
    }

    std::unique_ptr<PrivateDesktop> m_desktop;
    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<PageDriver> m_page;
};

} // namespace host::testing
