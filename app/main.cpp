// tilebrawl: runs the client on the engine layer, headless or in a window.
#include "Options.h"
int main(int argc, char** argv) { return tb::app::Run(argc, argv); }
