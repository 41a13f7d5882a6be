// Compiled only so that its target precompiles the headers of cmake/precompiled_headers.cmake.
