# The subwoofer search's local optimiser (src/room/SubOptimiser): NLopt's
# BOBYQA, a derivative-free minimiser within bounds.
pkg_check_modules(NLOPT REQUIRED IMPORTED_TARGET nlopt)
target_link_libraries(muravel_program PUBLIC PkgConfig::NLOPT)
