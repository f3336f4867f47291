# A procedure of three text arguments formatting them into one text; two million calls.
proc label {ward number bed} {
    return "$ward $number/$bed"
}
proc main {} {
    set n 0
    for {set i 1} {$i <= 2000000} {incr i} {
        set s [label Ward $i bed]
        incr n [string length $s]
    }
    return $n
}
puts [main]
