// The program's entry.
#include "app/startup.hpp"

int main() { quellmark::run(); }
