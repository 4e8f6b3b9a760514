// Which addresses lie on the page's origin: the one check that serves the page's files, keeps the
// window on its page and lets a posted call through.
#include "platform/linux/wkg_page_scheme.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quellmark::wkg {
namespace {

struct origin_case {
    std::string_view address;
    bool on_origin;
};

TEST(PageOrigin, HoldsOnlyTheOriginsOwnSchemeHostAndPort) {
    const origin_case cases[] = {
        {"quellmark://localhost", true},
        {"quellmark://localhost/", true},
        {"quellmark://localhost/index.html", true},
        {"quellmark://localhost/assets/index.css?v=2#top", true},
        {"quellmark://localhost?q", true},
        {"quellmark://localhost#f", true},
        // The same leading characters, another host or port, or a user name before another host.
        {"quellmark://localhostx/", false},
        {"quellmark://localhost.example/", false},
        {"quellmark://localhost:80/", false},
        {"quellmark://localhost:/", false},
        {"quellmark://localhost@evil/", false},
        {"quellmark://localhost\\evil/", false},
        {"quellmark://localhost%2f/", false},
        // Another scheme, or the origin's address inside another one.
        {"quellmarks://localhost/", false},
        {"http://localhost/", false},
        {"quellmark:/localhost/", false},
        {"quellmark://", false},
        {"", false},
        {"https://evil/?quellmark://localhost/", false},
        {"javascript:'quellmark://localhost/'", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_on_origin(c.address, page_origin), c.on_origin) << c.address;
}

TEST(PageOrigin, HoldsTheDevelopmentServerToItsPort) {
    constexpr std::string_view dev_origin = "http://localhost:5177/";
    const origin_case cases[] = {
        {"http://localhost:5177/", true},
        {"http://localhost:5177/src/main.tsx?t=1", true},
        {"http://localhost:5177#f", true},
        {"http://localhost:51770/", false},
        {"http://localhost:5177.evil/", false},
        {"http://localhost:5177@evil/", false},
        {"http://localhost/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_on_origin(c.address, dev_origin), c.on_origin) << c.address;
}

}  // namespace
}  // namespace quellmark::wkg
