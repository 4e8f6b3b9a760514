// The program's entry.
#include "lib/startup.hpp"

int main() { quellmark::run(); }
