# fish completion for parvix-cli: options, their values, and units.
function __parvix_cli_units
    parvix-cli --list-units 2>/dev/null
end

complete -c parvix-cli -l to -x -d 'Units to write, separated by commas' -a '(__fish_complete_list , "begin; echo auto; __parvix_cli_units; end")'
complete -c parvix-cli -l from -x -d 'Read one value per line, in this unit' -a '(__parvix_cli_units)'
complete -c parvix-cli -l si -d 'KB, MB ... in steps of 1000'
complete -c parvix-cli -l iec -d 'Label the KB family KiB, MiB ...'
complete -c parvix-cli -l round -x -a 'floor ceil nearest exact' -d 'Rounding'
complete -c parvix-cli -l decimals -x -d 'Digits after the point'
complete -c parvix-cli -l grouping -d 'Commas between thousands'
complete -c parvix-cli -l padding -x -d 'Align each result to N columns'
complete -c parvix-cli -l format -x -a 'plain json trace' -d 'Output format'
complete -c parvix-cli -l field -x -d 'Fields to convert: 2, 2,4, 2-4, -3, 5-'
complete -c parvix-cli -l delimiter -x -d 'Field separator'
complete -c parvix-cli -l header -d 'Pass the first line (--header=N: N lines) through'
complete -c parvix-cli -s z -l zero-terminated -d 'Lines end with NUL'
complete -c parvix-cli -l invalid -x -a 'abort fail warn ignore' -d 'What a value that is no number does'
complete -c parvix-cli -l unit-separator -x -d 'Text between number and unit'
complete -c parvix-cli -l help -d 'Show the help'
complete -c parvix-cli -l version -d 'Show the version'
