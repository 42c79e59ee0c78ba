# The reference interpreter, Lua 5.4, runs the same programs in the same process; the scripts
# are loaded from an asset file that the writer builds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(bench_vm PRIVATE PkgConfig::LUA54 assetfile)
