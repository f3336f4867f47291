# Texts: join 60 pieces into one text, then scan it for a piece; 15000 times over.
proc main {} {
    set n 0
    for {set r 1} {$r <= 15000} {incr r} {
        set s ""
        for {set i 1} {$i <= 60} {incr i} {
            set s "$s[set x k]$i;"
        }
        set last [expr {[string length $s] - 3}]
        for {set p 1} {$p <= $last} {incr p} {
            if {[string range $s [expr {$p - 1}] [expr {$p + 2}]] eq "k57;"} {
                incr n $p
                break
            }
        }
    }
    return $n
}
puts [main]
