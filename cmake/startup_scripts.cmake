# Embeds the start-up scripts of host/bridge/js/ into host_core: each file becomes a raw string literal
# named k<FileNameInCamelCase>Js in namespace host::bridge::js (web_view_layer.js -> kWebViewLayerJs), in
# a source file generated at build time, so a changed script rebuilds without a new configure.
#
# Run with `cmake -DOUTPUT=<file> -DINPUTS=<a;b> -P startup_scripts.cmake`, the file writes the source.

set(HOST_JS_DELIMITER "HOST_JS")

function(host_js_constant_name file result)
    get_filename_component(stem "${file}" NAME_WE)
    string(REPLACE "_" ";" parts "${stem}")
    set(name "k")
    foreach(part IN LISTS parts)
        string(SUBSTRING "${part}" 0 1 first)
        string(TOUPPER "${first}" first)
        string(SUBSTRING "${part}" 1 -1 rest)
        string(APPEND name "${first}${rest}")
    endforeach()
    set(${result} "${name}Js" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    set(text "// Generated from host/bridge/js/ at build time; do not edit.\n")
    string(APPEND text "#include \"host/bridge/startup_script_sources.h\"\n\nnamespace host::bridge::js {\n\n")
    foreach(input IN LISTS INPUTS)
        file(READ "${input}" content)
        string(FIND "${content}" ")${HOST_JS_DELIMITER}\"" clash)
        if(NOT clash EQUAL -1)
            message(FATAL_ERROR "${input} holds the raw-string delimiter )${HOST_JS_DELIMITER}\"")
        endif()
        host_js_constant_name("${input}" name)
        string(APPEND text "extern std::string_view const ${name};\n")
        string(APPEND text "std::string_view const ${name} = R\"${HOST_JS_DELIMITER}(${content})${HOST_JS_DELIMITER}\";\n\n")
    endforeach()
    string(APPEND text "} // namespace host::bridge::js\n")
    # Written only when changed, so an unchanged script does not rebuild host_core.
    file(WRITE "${OUTPUT}.new" "${text}")
    file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT}.new")
    return()
endif()

file(GLOB HOST_STARTUP_SCRIPT_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/host/bridge/js/*.js")
list(SORT HOST_STARTUP_SCRIPT_FILES)
set(HOST_STARTUP_SCRIPT_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/host/bridge/startup_script_sources.cpp")
add_custom_command(
    OUTPUT "${HOST_STARTUP_SCRIPT_SOURCE}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${HOST_STARTUP_SCRIPT_SOURCE}" "-DINPUTS=${HOST_STARTUP_SCRIPT_FILES}"
            -P "${CMAKE_CURRENT_LIST_DIR}/startup_scripts.cmake"
    DEPENDS ${HOST_STARTUP_SCRIPT_FILES} "${CMAKE_CURRENT_LIST_DIR}/startup_scripts.cmake"
    COMMENT "Embedding the start-up scripts"
    VERBATIM)
set_source_files_properties("${HOST_STARTUP_SCRIPT_SOURCE}" PROPERTIES INCLUDE_DIRECTORIES "${HOST_VIEW_bridge}")
target_sources(host_core PRIVATE "${HOST_STARTUP_SCRIPT_SOURCE}")
