# Recursive procedure calls: the Fibonacci number of 20 the slow way, 800 times.
proc fib {n} {
    if {$n < 2} { return $n }
    return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]
}
for {set r 1} {$r <= 800} {incr r} { set x [fib 20] }
puts $x
