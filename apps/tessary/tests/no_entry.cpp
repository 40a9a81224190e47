// A loadable library that is not the framework: it exports nothing the program looks for.
extern "C" int TessaryNotTheFramework() { return 0; }
