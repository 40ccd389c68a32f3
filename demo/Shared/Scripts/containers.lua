-- Containers shared by the game's scripts: a stack and a first-in,
-- first-out queue. Both keep their items in the array part of a table.

Stack = {}
Stack.__index = Stack

function Stack.new()
    return setmetatable({ count = 0 }, Stack)
end

function Stack:push(value)
    self.count = self.count + 1
    self[self.count] = value
end

function Stack:pop()
    if self.count == 0 then
        return nil
    end
    local value = self[self.count]
    self[self.count] = nil
    self.count = self.count - 1
    return value
end

function Stack:top()
    return self[self.count]
end

Queue = {}
Queue.__index = Queue

function Queue.new()
    return setmetatable({ first = 1, last = 0 }, Queue)
end

function Queue:push(value)
    self.last = self.last + 1
    self[self.last] = value
end

function Queue:pop()
    if self.first > self.last then
        return nil
    end
    local value = self[self.first]
    self[self.first] = nil
    self.first = self.first + 1
    return value
end

function Queue:size()
    return self.last - self.first + 1
end
