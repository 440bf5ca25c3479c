/*
 * Hands the argument vector to runProgram and returns its exit status.
 */
#include "window/application.h"

int main(int, char *argv[])
{
    return quarvel::runProgram(argv);
}
