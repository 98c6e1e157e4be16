# What keeps a build from a fresh clone short on a small machine (the figures are in the README):
#  - lld links when the compiler can use it (scripts/install-deps installs it);
#  - RelWithDebInfo carries line tables only (-g1): backtraces and sanitizer reports keep their
#    file and line, the objects shrink to a sixth and compile a fifth faster; configure with
#    -DCMAKE_BUILD_TYPE=Debug for a debugger's full view;
#  - unity builds of the server and bot libraries (qp_unity below): a dozen sources compiled
#    as one, so the Asio and spdlog headers are parsed once a dozen instead of once a source (the
#    client's forms each keep constants such as FORM_WIDTH to themselves, so it is not one);
#  - precompiled headers (qp_precompile below) for the client and the families of test programs
#    that include the same heavy headers (Qt widgets and Qt Test, GoogleTest, Asio and spdlog);
#  - the benchmarks only in `make bench` (bench/CMakeLists.txt).
include(CheckLinkerFlag)
option(QP_USE_LLD "Link with lld when the compiler can" ON)
if(QP_USE_LLD)
    check_linker_flag(CXX -fuse-ld=lld QP_HAVE_LLD)
    if(QP_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# qp_unity(TARGET): compiles TARGET's sources a dozen at a time. Names that a source keeps to
# itself (an anonymous namespace, `static`) then share one translation unit with those of its
# batch: give them names that say what they are (a clash is a compile error, never a silent
# mix-up), or put a shared one in a header. QP_UNITY_BUILD=OFF compiles source by source (what
# an editor's incremental rebuild of one file prefers).
option(QP_UNITY_BUILD "Compile the libraries' sources in batches (unity build)" ON)
function(qp_unity target)
    if(QP_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
    endif()
endfunction()

option(QP_PRECOMPILED_HEADERS "Precompile the heavy headers of each family of targets" ON)

# The headers each family precompiles: what most of its sources include, and nothing of the
# project's own (a change to those must not rebuild everything).
set(QP_PCH_STD <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <string> <string_view>
    <unordered_map> <vector>)
set(QP_PCH_client ${QP_PCH_STD} <QComboBox> <QFrame> <QGridLayout> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit>
    <QPainter> <QPixmap> <QPointer> <QPushButton> <QString> <QTextEdit> <QTimer> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(QP_PCH_client_tests ${QP_PCH_client} <QSignalSpy> <QTest> <gmock/gmock.h> <gtest/gtest.h>)
set(QP_PCH_server ${QP_PCH_STD} <asio/any_io_executor.hpp> <asio/io_context.hpp> <asio/ip/tcp.hpp>
    <spdlog/spdlog.h> <sqlite3.h>)
set(QP_PCH_server_tests ${QP_PCH_server} <gtest/gtest.h>)

# qp_test_macros_alike(): Qt's test library defines QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR
# with each target's own folders (for QFINDTESTDATA, which the tests do not use); a macro defined
# differently in each test program makes GCC refuse the precompiled headers they share. Call it
# after find_package(Qt6 COMPONENTS Test) in the folder that imported it.
function(qp_test_macros_alike)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()

# qp_precompile(TARGET FAMILY): TARGET uses the precompiled headers of FAMILY; the first target
# of a family compiles them, the others reuse that (their compile flags match closely enough:
# GCC ignores a header it cannot use, with -Winvalid-pch saying so).
function(qp_precompile target family)
    if(NOT QP_PRECOMPILED_HEADERS)
        return()
    endif()
    get_property(owner GLOBAL PROPERTY QP_PCH_OWNER_${family})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${QP_PCH_${family}})
        set_property(GLOBAL PROPERTY QP_PCH_OWNER_${family} ${target})
    endif()
endfunction()

# Line tables only, unless the cache says otherwise already.
foreach(lang C CXX)
    if(CMAKE_${lang}_FLAGS_RELWITHDEBINFO STREQUAL "-O2 -g -DNDEBUG")
        set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING
            "Flags used by the compiler during RelWithDebInfo builds (line tables only)." FORCE)
    endif()
endforeach()
