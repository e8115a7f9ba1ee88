cmake_minimum_required(VERSION 3.25)
# Script mode: writes OUTPUT, a C++ source whose function NAMESPACE::FUNCTION() returns the page's
# shell::AssetTable. FILES ("|"-separated paths relative to ROOT) are already compressed into
# COMPRESSED_DIR/<path>.br. The policy hashes are those of the shell's injected script
# (SCRIPT_HASHED, allowed in every document) and of each document's inline scripts.
include(${CMAKE_CURRENT_LIST_DIR}/ByteArray.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Base64.cmake)

# Hashes of the inline <script> elements (those without a src attribute) of one document.
function(inline_script_hashes html out_var)
  set(hashes "")
  set(rest "${html}")
  while(TRUE)
    string(FIND "${rest}" "<script" open)
    if(open EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" ${open} -1 rest)
    string(FIND "${rest}" ">" tag_end)
    string(FIND "${rest}" "</script>" close)
    if(tag_end EQUAL -1 OR close EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${tag_end} tag)
    math(EXPR body_start "${tag_end} + 1")
    math(EXPR body_length "${close} - ${body_start}")
    string(SUBSTRING "${rest}" ${body_start} ${body_length} body)
    if(NOT tag MATCHES "[ \t\n]src[ \t\n]*=")
      thornvale_policy_hash("${body}" hash)
      string(APPEND hashes "\"${hash}\", ")
    endif()
    math(EXPR after "${close} + 9")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
  set(${out_var} "${hashes}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(entries "")
set(documents "")
set(index 0)
foreach(rel IN LISTS files)
  thornvale_file_byte_list("${COMPRESSED_DIR}/${rel}.br" bytes)
  string(APPEND arrays "constexpr std::uint8_t kFile${index}[] = {\n${bytes}};\n")
  string(APPEND entries "      {\"/${rel}\", kFile${index}},\n")
  if(rel MATCHES "\\.html$")
    file(READ "${ROOT}/${rel}" html)
    inline_script_hashes("${html}" hashes)
    string(APPEND documents "      {\"/${rel}\", {${hashes}}},\n")
  endif()
  math(EXPR index "${index} + 1")
endforeach()

file(READ "${SCRIPT_HASHED}" injected)
thornvale_policy_hash("${injected}" injected_hash)

file(WRITE "${OUTPUT}.tmp" "// Generated from the page files below ${ROOT}; do not edit.
#include <cstdint>

#include \"shell/asset_table.hpp\"

namespace {
${arrays}}  // namespace

namespace ${NAMESPACE} {
shell::AssetTable ${FUNCTION}() {
  return shell::AssetTable{
      .files = {
${entries}      },
      .global_script_hashes = {\"${injected_hash}\"},
      .document_script_hashes = {
${documents}      },
  };
}
}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
