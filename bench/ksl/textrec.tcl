# A recursive procedure whose results pass through text variables: Fibonacci of 20, 160 times.
proc fibt {n} {
    if {$n < 2} { return "$n" }
    set a [fibt [expr {$n - 1}]]
    set b [fibt [expr {$n - 2}]]
    return [expr {$a + $b}]
}
proc main {} {
    for {set r 1} {$r <= 160} {incr r} { set x [fibt 20] }
    return $x
}
puts [main]
