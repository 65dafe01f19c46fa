// Program entry: hands over to the main program RUV.
#include "app/ruv.hpp"

int main() { yagi::app::ruv(); }
