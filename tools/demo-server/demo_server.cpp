// placeholder until the service double lands
