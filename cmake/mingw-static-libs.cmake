# Included after project() in mingw builds: find static archives only, never import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
