# The embedded front end. The generator tools/embed_assets turns a folder into an asset table: a C++ file
# with keys, sizes and script hashes, and an assembler file that pulls the Brotli streams and icon pixels
# into read-only data with .incbin. Streams are cached in the build folder by content hash and settings,
# so a change to one front-end file recompresses that file only.
#
# Targets: embed_assets (the generator), host_embed_tool (its code, for unit tests), host_embedded_assets
# (the table of FRONTEND_DIR, accessors in host::assets) and host_fixture_assets (a table of the test
# fixture folder, accessors in host::assets::fixture, linked into unit_tests).

find_package(PNG REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

file(GLOB HOST_EMBED_TOOL_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets/*.cpp")
list(FILTER HOST_EMBED_TOOL_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(host_embed_tool STATIC ${HOST_EMBED_TOOL_SOURCES})
target_include_directories(host_embed_tool PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
# The core for its file reading (host/base).
target_link_libraries(host_embed_tool PUBLIC host_core PkgConfig::BROTLI PNG::PNG OpenSSL::Crypto Threads::Threads)

add_executable(embed_assets "${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets/main.cpp")
target_link_libraries(embed_assets PRIVATE host_embed_tool)

set(HOST_ICONS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/icons")

# host_embed_asset_table(<target> FOLDER <dir> NAMESPACE <ns> SYMBOL_PREFIX <prefix> [PUBLIC_HEADER <h>])
# Generates the table of <dir> into a static library <target>.
function(host_embed_asset_table target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;NAMESPACE;SYMBOL_PREFIX;PUBLIC_HEADER" "")
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
    set(cache_dir "${CMAKE_CURRENT_BINARY_DIR}/embed_assets_cache/${target}")
    # Adding or removing a file re-runs the configure step, which finds the new list.
    file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS "${arg_FOLDER}/*")
    set(outputs "${out_dir}/${target}.h" "${out_dir}/${target}.cpp" "${out_dir}/${target}.S")
    set(public_header_args)
    if(arg_PUBLIC_HEADER)
        set(public_header_args --public-header "${arg_PUBLIC_HEADER}")
    endif()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND embed_assets --frontend "${arg_FOLDER}" --icons "${HOST_ICONS_DIR}" --output-dir "${out_dir}"
                --cache-dir "${cache_dir}" --name "${target}" --namespace "${arg_NAMESPACE}"
                --symbol-prefix "${arg_SYMBOL_PREFIX}" ${public_header_args}
        DEPENDS embed_assets ${folder_files} "${HOST_ICONS_DIR}/icon.ico" "${HOST_ICONS_DIR}/icon.png"
        COMMENT "Embedding ${arg_FOLDER} as ${target}"
        VERBATIM)
    add_library(${target} STATIC "${out_dir}/${target}.cpp" "${out_dir}/${target}.S")
    target_include_directories(${target} PUBLIC "${out_dir}")
    target_link_libraries(${target} PUBLIC host_core host_all_headers)
endfunction()

host_embed_asset_table(host_embedded_assets FOLDER "${FRONTEND_DIR}" NAMESPACE host::assets
                       SYMBOL_PREFIX kelsor_assets PUBLIC_HEADER host/assets/embedded_assets.h)
host_embed_asset_table(host_fixture_assets FOLDER "${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/assets/frontend"
                       NAMESPACE host::assets::fixture SYMBOL_PREFIX kelsor_fixture_assets)

# unit_tests is defined after this file is included, so its links are added once the directory is read.
function(host_link_embedded_asset_tests)
    if(TARGET unit_tests)
        target_link_libraries(unit_tests PRIVATE host_fixture_assets host_embedded_assets host_embed_tool)
        target_compile_definitions(unit_tests PRIVATE HOST_EMBED_ASSETS_TOOL="$<TARGET_FILE:embed_assets>"
                                                      HOST_ICONS_DIR="${HOST_ICONS_DIR}")
        add_dependencies(unit_tests embed_assets)
    endif()
endfunction()
cmake_language(DEFER CALL host_link_embedded_asset_tests)
