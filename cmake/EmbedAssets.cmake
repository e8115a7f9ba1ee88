# Build-time embedding of page files and other binary inputs into C++ sources. Every file these
# functions generate is listed in the global property THORNVALE_EMBEDDED_OUTPUTS, which the check
# that a second build does nothing reads.
find_program(THORNVALE_BROTLI brotli REQUIRED)

# thornvale_embed_file(<target> INPUT <file> NAMESPACE <ns> FUNCTION <name>)
# Adds to <target> a source whose <ns>::<name>() returns the file's bytes.
function(thornvale_embed_file target)
  cmake_parse_arguments(ARG "" "INPUT;NAMESPACE;FUNCTION" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_FUNCTION}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_INPUT} -DOUTPUT=${output} -DNAMESPACE=${ARG_NAMESPACE}
            -DFUNCTION=${ARG_FUNCTION} -P ${THORNVALE_CMAKE_DIR}/embed_file.cmake
    DEPENDS "${ARG_INPUT}" ${THORNVALE_CMAKE_DIR}/embed_file.cmake ${THORNVALE_CMAKE_DIR}/ByteArray.cmake
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  set_property(GLOBAL APPEND PROPERTY THORNVALE_EMBEDDED_OUTPUTS "${output}")
endfunction()

# thornvale_embed_page(<target> ROOT <dir> FILES <relative paths...> NAMESPACE <ns> FUNCTION <name>)
# Compresses each file (brotli quality 11, 22-bit window) and adds to <target> a source whose
# <ns>::<name>() returns the shell::AssetTable keyed "/<relative path>".
function(thornvale_embed_page target)
  cmake_parse_arguments(ARG "" "ROOT;NAMESPACE;FUNCTION" "FILES" ${ARGN})
  set(compressed_dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}")
  set(compressed "")
  set(sources "")
  foreach(rel IN LISTS ARG_FILES)
    set(in "${ARG_ROOT}/${rel}")
    set(out "${compressed_dir}/${rel}.br")
    get_filename_component(out_dir "${out}" DIRECTORY)
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
      # Without --no-copy-stat the output would get the input's time cut to whole seconds, older
      # than the input itself, and the next build would compress it again.
      COMMAND ${THORNVALE_BROTLI} --quality=11 --lgwin=22 --force --no-copy-stat --output=${out} ${in}
      DEPENDS "${in}"
      VERBATIM)
    list(APPEND compressed "${out}")
    list(APPEND sources "${in}")
  endforeach()
  string(REPLACE ";" "|" files_arg "${ARG_FILES}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_FUNCTION}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DFILES=${files_arg} -DCOMPRESSED_DIR=${compressed_dir}
            -DSCRIPT_HASHED=${THORNVALE_SHELL_BRIDGE_SCRIPT} -DOUTPUT=${output}
            -DNAMESPACE=${ARG_NAMESPACE} -DFUNCTION=${ARG_FUNCTION}
            -P ${THORNVALE_CMAKE_DIR}/embed_asset_table.cmake
    DEPENDS ${compressed} ${sources} ${THORNVALE_SHELL_BRIDGE_SCRIPT}
            ${THORNVALE_CMAKE_DIR}/embed_asset_table.cmake ${THORNVALE_CMAKE_DIR}/ByteArray.cmake
            ${THORNVALE_CMAKE_DIR}/Base64.cmake
    COMMENT "Embedding the page files of ${ARG_ROOT}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  set_property(GLOBAL APPEND PROPERTY THORNVALE_EMBEDDED_OUTPUTS ${compressed} "${output}")
endfunction()
