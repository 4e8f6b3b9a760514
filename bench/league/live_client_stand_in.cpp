// The game's Live Client Data interface for the whole-program CPU benchmark (tree_cpu.mjs):
// the tests' HTTPS stand-in on 127.0.0.1:2999 answering every request with a captured mid-game
// document. Prints "ready" once it listens, serves until its standard input closes, then prints
// how many requests it answered.
//   live_client_stand_in
#include <cstdio>
#include <iostream>
#include <string>

#include "league_stand_ins.hpp"

int main() {
    using namespace quellmark::testing;
    const std::string game = league_fixture("allgamedata_ranked_classic_11.21_midgame_tabs.json");
    const loopback_server live(always({.body = game}), server_options{.tls = true, .address = "127.0.0.1", .port = live_client_port});
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::printf("%zu\n", live.requests().size());
}
