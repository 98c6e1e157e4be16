/*
 * Hands the command-line arguments to ClientApp::main and returns its exit code.
 */
#include "app/ClientApp.h"

int main(int argc, char** argv) {
    return qp::ClientApp::main(argc, argv);
}
