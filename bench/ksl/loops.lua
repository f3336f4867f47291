-- Loops with arithmetic: a running sum over a counted loop.
local total = 0
for i = 1, 40000 do
    total = total + i * 2 - 1
end
print(total)
