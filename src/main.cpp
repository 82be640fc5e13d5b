#include "vedra_application.h"

int main(int argc, char** argv) { return vedra::RunVedra(argc, argv); }
