# Every library comes from Debian's packages (tools/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(msgpack CONFIG REQUIRED)  # target msgpackc-cxx (header-only)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_ttf REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_image REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_mixer REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
# cpp-httplib's classes change layout with the flags its pkg-config target sets: always link through it.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# The server's PostgreSQL store engine (libpq-dev).
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# Redis for what a fleet of server processes shares: the lobby of the room processes and the boards of
# the HTTP processes (tallyra-server --redis).
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)

# Dear ImGui's SDL platform and SDL renderer backends ship as sources in the package's examples.
set(TALLYRA_IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends)

# asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(tallyra_asio INTERFACE)
target_include_directories(tallyra_asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(tallyra_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(tallyra_asio INTERFACE Threads::Threads)

# Boost.Beast (header-only, with Boost.Asio) serves the HTTP front. Debian 12's libboost-dev is 1.74, the one
# msgpack-cxx's package depends on; the newer libboost1.81-dev cannot be installed beside it.
find_package(Boost 1.74 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
add_library(tallyra_beast INTERFACE)
target_link_libraries(tallyra_beast INTERFACE Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
target_compile_definitions(tallyra_beast INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
