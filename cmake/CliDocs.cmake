# Writes what is installed beside parvix-cli from its table of options: the manual page with
# the list of options put in, and the completion files of bash, fish and zsh. Run by the build
# as cmake -DPARVIX_CLI=program -DMAN_PAGE_IN=parvix-cli.1.in -DOUTPUT=folder
# -DPROJECT_VERSION=... -DPARVIX_MAN_DATE=... -P CliDocs.cmake.
function(dump what file)
    execute_process(COMMAND ${PARVIX_CLI} --dump=${what} OUTPUT_FILE ${file}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "parvix-cli --dump=${what} failed: ${status}")
    endif()
endfunction()

dump(man ${OUTPUT}/parvix-cli-options.man)
file(READ ${OUTPUT}/parvix-cli-options.man PARVIX_CLI_OPTIONS)
configure_file(${MAN_PAGE_IN} ${OUTPUT}/doc/parvix-cli.1 @ONLY)
file(MAKE_DIRECTORY ${OUTPUT}/completions)
dump(bash ${OUTPUT}/completions/parvix-cli)
dump(fish ${OUTPUT}/completions/parvix-cli.fish)
dump(zsh ${OUTPUT}/completions/_parvix-cli)
