-- Stands in for a script that could not be found.
return nil
