// The lockfile's text read into its fields: the five-field refusal, a port refusal with one of
// its three reasons, or a record whose fields are the text's own.
#include "league/lockfile.hpp"
#include "fuzz_check.hpp"
#include "lib/text.hpp"

#include <vector>

using namespace quellmark;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    // Only text that is UTF-8 is ever handed over: the other files are skipped as unreadable.
    if (!is_valid_utf8(text)) return 0;
    const auto lockfile = parse_league_lockfile(text, "lockfile");
    if (!lockfile) {
        const std::string& error = lockfile.error();
        bool known = error == lockfile_field_count;
        for (const auto reason : {port_empty, port_invalid_digit, port_too_large})
            known = known || error == fill_placeholders(lockfile_port_invalid, {reason});
        require(known, "a refusal is the field-count text or a port text", error);
        return 0;
    }
    require(lockfile->path == "lockfile", "the path is kept as given");
    require(lockfile->password.find(':') == std::string::npos && lockfile->protocol.find(':') == std::string::npos,
            "fields hold no separator");
    // Trimming takes white space, never a ':', so the fields are those of the text as it came,
    // but for white space cut from the end of the last one.
    std::vector<std::string_view> raw;
    for (std::size_t from = 0;;) {
        const auto colon = text.find(':', from);
        raw.push_back(text.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    require(raw.size() >= 5, "a record comes from five fields or more");
    std::string_view port = raw[2];
    if (port.starts_with('+')) port.remove_prefix(1);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    require(port == std::to_string(lockfile->port), "the port is the number written", raw[2]);
    require(lockfile->password == raw[3], "the password is the fourth field");
    if (raw.size() > 5) {
        require(lockfile->protocol == raw[4], "the protocol is the fifth field");
    } else {
        require(raw[4].starts_with(lockfile->protocol), "the protocol is the fifth field, trimmed at its end");
    }
    return 0;
}
