-- Recursive procedure calls: the Fibonacci number of 20 the slow way, 800 times.
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
local x
for r = 1, 800 do x = fib(20) end
print(x)
