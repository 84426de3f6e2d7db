# Included by the top CMakeLists when VELDORAN_FUZZ is on, before the layers are defined.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELDORAN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
# The targets reach the text rules, the filter parser, money, regional texts, workbooks and the
# report layouts: the two lowest layers hold all of them.
set(VELDORAN_LAYERS platform data)
# Libraries are instrumented for coverage and checked by the sanitizers; only the targets link
# the fuzzer's main. Undefined behaviour stops the run like a crash does.
set(VELDORAN_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# -O1 and line tables only: what libFuzzer advises, and a much quicker build than -O2 -g
add_compile_options(-O1 -gline-tables-only -fsanitize=fuzzer-no-link ${VELDORAN_SANITIZE})
add_link_options(${VELDORAN_SANITIZE})
