/*
 * Hands the arguments to runProgram and exits with its result.
 */
#include "window/application.h"

int main(int argc, char *argv[])
{
    return quarvel::runProgram(argc, argv);
}
