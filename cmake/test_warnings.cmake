# Included by the test and fuzz-replay directories. g++ 12 at -O2 and above reports -Wrestrict
# from inside libstdc++'s char_traits<char>::copy (its memcpy) wherever a string literal is put
# before a temporary std::string ("x" + text, as the tests build their lines): a false report
# of that compiler's optimiser, about overlaps of sizes beyond any string. Only that warning,
# only there and only for g++ 12.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
