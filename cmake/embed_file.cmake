cmake_minimum_required(VERSION 3.25)
# Script mode: writes OUTPUT, a C++ source whose function NAMESPACE::FUNCTION() returns the bytes of
# INPUT, compiled into the program so that nothing is read from disk at run time.
include(${CMAKE_CURRENT_LIST_DIR}/ByteArray.cmake)
thornvale_file_byte_list("${INPUT}" bytes)
file(SIZE "${INPUT}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "embed_file: ${INPUT} is empty")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include <cstdint>
#include <span>

namespace {
constexpr std::uint8_t kBytes[] = {
${bytes}};
}  // namespace

namespace ${NAMESPACE} {
std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }
}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
