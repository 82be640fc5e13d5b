// An ordinary shared library, no plugin at all.
extern "C" int vedra_test_plain_answer() { return 42; }
