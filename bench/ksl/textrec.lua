-- A recursive procedure whose results pass through text variables: Fibonacci of 20, 160 times.
local function fibt(n)
    if n < 2 then return tostring(n) end
    local a = fibt(n - 1)
    local b = fibt(n - 2)
    return tostring(tonumber(a) + tonumber(b))
end
local x
for r = 1, 160 do x = fibt(20) end
print(x)
