# String building: texts grow to 200 characters and start again.
proc main {} {
    set n 0
    set s ""
    set t ""
    for {set i 1} {$i <= 50000} {incr i} {
        set s "$s[set x ab]"
        append t c
        if {[string length $s] >= 200} {
            incr n
            set s ""
            set t ""
        }
    }
    return $n
}
puts [main]
