/*
 * Checks how page requests map to embedded files. The `PageAssets` fixture builds a table of
 * Brotli-compressed entries. `served` resolves a request and decompresses the file it finds, so
 * one string shows the bytes or the outcome. The lookups try the path, then the path plus ".html",
 * then the path plus "/index.html", and finally fall back to "/index.html". For example,
 * "/settings" misses all three and serves the entry document. Separate tests cover content types,
 * undecodable entries, and the table built into the program.
 */
#include "app/page_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace quellmark {
namespace {

std::vector<unsigned char> compress(std::string_view bytes) {
    // The encoder's worst-case bound plus slack ensures any input fits. `size` goes in as the room
    // available and comes back as the bytes written, which `resize` then keeps.
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
    out.resize(size);
    return out;
}

// A table like the page build's, with a few extra entries for the folder and ".html" lookups.
class PageAssets : public ::testing::Test {
  protected:
    void add(std::string_view path, std::string_view content) {
        // A deque leaves earlier elements in place when more are added, so each entry built from a
        // reference to its stored bytes stays valid.
        const auto& stored = compressed_.emplace_back(compress(content));
        entries_.push_back({path, stored});
        // The table is rebuilt after every add because `push_back` may move `entries_`, and the
        // table must see all of it.
        table_ = {entries_};
    }
    void SetUp() override {
        add("/index.html", "<!doctype html><html>entry</html>");
        add("/assets/index-CHh_4Bzz.css", "body{}");
        add("/assets/index-j4apYKVm.js", "console.log(1)");
        add("/assets/core-DhEqZVGG.js", "export const invoke = 1;");
        add("/assets/quell-mark-art-nZ5Pgcnx.png", "\x89PNG\r\n\x1a\n....");
        add("/about.html", "about page");
        add("/docs/index.html", "docs folder page");
        add("/assets/a b.txt", "spaced");
    }
    std::string served(std::string_view request) {
        const page_asset* asset = resolve_page_asset(table_, request);
        if (!asset) return "<none>";
        auto file = load_page_file(*asset);
        return file ? file->bytes : "<" + file.error() + ">";
    }
    std::deque<std::vector<unsigned char>> compressed_;
    std::vector<page_asset> entries_;
    page_asset_table table_;
};

TEST_F(PageAssets, ResolvesRequestsThroughTheFourLookups) {
    struct lookup_case {
        std::string request;
        std::string expected;
    };
    // Query and fragment are cut at whichever of '?' or '#' comes first, "%20" is decoded, and
    // doubled slashes are not merged. For example, "//assets//index-j4apYKVm.js" matches no key
    // and falls back to the entry document.
    const lookup_case cases[] = {
        {"", "<!doctype html><html>entry</html>"},
        {"/", "<!doctype html><html>entry</html>"},
        {"index.html", "<!doctype html><html>entry</html>"},
        {"/assets/index-CHh_4Bzz.css?v=2#top", "body{}"},
        {"/assets/index-CHh_4Bzz.css#top?v=2", "body{}"},
        {"/settings", "<!doctype html><html>entry</html>"},  // /settings, .html, /index.html all missing
        {"/assets/", "<!doctype html><html>entry</html>"},   // a folder without its own index
        {"/about", "about page"},
        {"/about/", "about page"},  // one trailing '/' is dropped
        {"/docs", "docs folder page"},
        {"/docs/", "docs folder page"},
        {"/assets/a%20b.txt", "spaced"},
        {"/assets/a%2", "<!doctype html><html>entry</html>"},  // a broken escape stays as it is
        {"/ASSETS/index-CHh_4Bzz.css", "<!doctype html><html>entry</html>"},  // keys are case-sensitive
        {"//assets//index-j4apYKVm.js", "<!doctype html><html>entry</html>"},
    };
    for (const auto& c : cases) EXPECT_EQ(served(c.request), c.expected) << "request " << c.request;
}

TEST_F(PageAssets, NamesTheContentTypeOfEachKindOfFile) {
    const auto type_of = [&](std::string_view request) { return load_page_file(*resolve_page_asset(table_, request))->content_type; };
    EXPECT_EQ(type_of("/"), "text/html");
    EXPECT_EQ(type_of("/assets/index-j4apYKVm.js"), "text/javascript");
    EXPECT_EQ(type_of("/assets/core-DhEqZVGG.js"), "text/javascript");
    EXPECT_EQ(type_of("/assets/index-CHh_4Bzz.css"), "text/css");
    EXPECT_EQ(type_of("/assets/quell-mark-art-nZ5Pgcnx.png"), "image/png");
    // "/blob" has no extension, so the type comes from the content's leading bytes.
    EXPECT_EQ(content_type_for("/blob", "\x89PNG\r\n\x1a\nrest"), "image/png");
}

TEST_F(PageAssets, RefusesAnEntryThatIsNotBrotli) {
    // Four 0xff bytes are not a valid Brotli stream, so loading returns an error rather than
    // bytes.
    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
    const page_asset broken{"/broken.js", garbage};
    EXPECT_FALSE(load_page_file(broken));
}

TEST(EmbeddedPage, CarriesTheEntryDocumentTheBundleTheShellInterfaceAndTheStyleSheet) {
    const page_asset_table table = embedded_page_assets();
    ASSERT_NE(table.find("/index.html"), nullptr);
    int scripts = 0, shell_interface = 0, style_sheets = 0;
    // Every embedded entry must be rooted at "/" and decompress. There must be exactly one `core-`
    // script, at least two scripts, and one style sheet.
    for (const auto& entry : table.entries) {
        EXPECT_TRUE(entry.path.starts_with("/")) << entry.path;
        if (entry.path.starts_with("/assets/") && entry.path.ends_with(".js")) ++scripts;
        if (entry.path.starts_with("/assets/core-") && entry.path.ends_with(".js")) ++shell_interface;
        if (entry.path.ends_with(".css")) ++style_sheets;
        EXPECT_TRUE(load_page_file(entry)) << entry.path;
    }
    EXPECT_EQ(shell_interface, 1);
    EXPECT_GE(scripts, 2);
    EXPECT_EQ(style_sheets, 1);
    const auto entry = load_page_file(*table.find("/index.html"));
    // The entry document has to reference the `index-` bundle by its hashed asset path.
    EXPECT_NE(entry->bytes.find("/assets/index-"), std::string::npos);
}

}  // namespace
}  // namespace quellmark
