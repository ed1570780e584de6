# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all on
# bookworm): the fortified glibc functions, the strong stack protector, format-string errors, a
# read-only relocation table resolved at start (-z relro -z now) and a position-independent
# executable. On for every build, so the package, the README's build and the tests run the
# same code.
option(KORVANE_HARDEN "Build with Debian's hardening flags" ON)
if(NOT KORVANE_HARDEN)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# glibc fortifies only optimised code and warns at -O0, so the Debug build goes without.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
