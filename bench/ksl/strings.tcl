# String building: texts grow to 200 characters and start again; 50 times.
proc main {} {
    set n 0
    for {set r 1} {$r <= 50} {incr r} {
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
    }
    return $n
}
puts [main]
