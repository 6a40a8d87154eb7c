# The engine's text is CP932: GCC stores its string literals so with -fexec-charset=CP932.
# A C++ compiler that cannot (clang has only UTF-8; a GCC before 12 is not what the tree is
# built and tested with) would build an engine whose logs, messages and file names are
# wrong, so the configure step stops here, before anything else, with one line that says
# which compiler is needed.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# One line: CMake wraps an error's text into a paragraph unless the text is indented.
set(vomur_compiler_needed
  " Vomur needs GCC 12 or later (g++, as on Debian 12) to store the engine's text in CP932 (-fexec-charset=CP932); ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER}) cannot: configure a new build folder with CXX=g++.")

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
  message(FATAL_ERROR "${vomur_compiler_needed}")
endif()

# The compiler's own answer: a literal compiled with the option holds CP932 bytes
# (ゲ is 83 51, ム is 83 80). The source is read by CMake as a string: no backslashes.
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_FLAGS "-fexec-charset=CP932")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([=[
constexpr const char* word = "ゲム";
constexpr bool Byte(int i, int value) { return static_cast<unsigned char>(word[i]) == value; }
static_assert(sizeof("ゲム") == 5 && Byte(0, 0x83) && Byte(1, 0x51) && Byte(2, 0x83) && Byte(3, 0x80),
              "string literals are not stored in CP932");
int main() { return 0; }
]=] VOMUR_CXX_STORES_CP932)
cmake_pop_check_state()
if(NOT VOMUR_CXX_STORES_CP932)
  message(FATAL_ERROR "${vomur_compiler_needed}")
endif()
